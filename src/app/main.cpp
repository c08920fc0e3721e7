/*
 * Runs the program under its invoked name, or "harvo" when none.
 */
#include "app/run.hpp"

int main(int, char** argv) { return harvo::app::run(argv[0] ? argv[0] : "harvo"); }
