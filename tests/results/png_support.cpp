// The stage tests' PNG writer, built into this program too: plain colour blocks stand in for the art.
#include "../stage/png_fixture.cpp"
