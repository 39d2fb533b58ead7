// qelt-window: the Qt window, the program that qelt becomes when started without a command.
#include "app/WindowMain.h"

int main(int argc, char** argv) { return qelt::app::RunWindow(argc, argv); }
