// Links every object of the simulation library with nothing but the simulation's own libraries
// (CMakeLists.txt): that it links at all is the check. It is never run for anything else.
int main()
{
    return 0;
}
