// Entry point: hands over to the application object.
#include "core/Logger.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    Logger().SetOutputFlags(LOGOUT_FILE, 0);
    Logger().Info("Korvanth gestartet\n");
    return 0;
}
