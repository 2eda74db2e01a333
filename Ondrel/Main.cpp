/*
 * Starts the application process and hands control to OndrelApp with the Marovel delegate.
 */
#include "FileSystem.h"
#include "MarovelDelegate.h"
#include "OndrelApp.h"
#include "kit/Icons.h"

int main(int argc, char **argv)
{
    Kit::prepareIconTheme(); // before the application object exists
    FileSystem::failWritesPastTheSizeLimit();
    // The delegate lives on main's stack, so it lasts until OndrelApp::main returns.
    MarovelDelegate delegate;
    return OndrelApp::main(argc, argv, delegate);
}
