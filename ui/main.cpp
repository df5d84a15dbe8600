#include "HollowApplication.h"
#include "OpenMptEngine.h"
#include "StartUp.h"

int main(int argc, char** argv) {
    hollow::HollowApplication app(argc, argv);
    hollow::OpenMptEngine sound;
    return hollow::RunProgram(app, sound);
}
