/*
 * Hands the arguments to CZarnikEditApp::run, whose result becomes the exit code.
 */
#include "app/zarnikeditapp.h"

int main(int argc, char **argv)
{
  return CZarnikEditApp::run(argc, argv);
}
