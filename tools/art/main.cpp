// hollow_art ROOT: writes the skin, mask, cover, icon and readme.nfo under ROOT.

#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "AssetWriter.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: %s ROOT  (writes ROOT/resources/* and ROOT/album/readme.nfo)\n",
                     argv[0]);
        return 2;
    }
    // Fonts need a GUI application, but nothing is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        hollow::art::WriteAllAssets(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hollow_art: %s\n", e.what());
        return 1;
    }
    return 0;
}
