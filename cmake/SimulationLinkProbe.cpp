// Links every object of the simulation and model libraries with nothing but their own libraries
// (CMakeLists.txt): that it links at all is the check. It is never run for anything else.
int main()
{
    return 0;
}
