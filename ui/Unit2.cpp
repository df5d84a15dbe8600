#include "Unit2.h"

#include "JpegImage.h"
#include "ui_Unit2.h"

// The cover lives in a resource of this library; a static library's resources are only linked
// in when something names them. (Outside any namespace, as the resource's symbols are.)
static void LinkCoverResource() {
    Q_INIT_RESOURCE(cover);
}

TForm2::TForm2(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm2>()) {
    LinkCoverResource();
    // Title and close button only: the window is neither minimised nor maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Closing a secondary window hides it and must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    ui_->setupUi(this);
    // A window's own position is not part of what a layout file builds; it is kept there as a
    // plain setting and applied here, frame included.
    move(property("Position").toPoint());
}

TForm2::~TForm2() = default;

hollow::JpegImage* TForm2::Image1() const {
    return ui_->Image1;
}
