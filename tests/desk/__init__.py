"""The private desktop that the end-to-end tests and the benches share: services (display, sound
server, buses), the X11 and Wayland desktops driven from outside, recordings of what the program
played and when a sound was heard, the main window's layout as the source defines it, pixels and
glyphs of screenshots, /proc readers, a sweep of the pointer over the labels, programs played side
by side, and the test case that gives each test a desktop of its own.

Import it with the folder that holds this package on PYTHONPATH (CTest and the benches' CMake set
it; run by hand: PYTHONPATH=tests python3 ...). Each module does one job; nothing is imported here.
"""
