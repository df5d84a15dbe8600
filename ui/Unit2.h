#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TForm2;
}

namespace hollow {
class JpegImage;
}

// The Cover window: the album picture, built into the program, at its own size on black.
// Created hidden; closing it only hides it. It has no handlers of its own: the picture control
// decodes the picture the first time the window is painted.
class TForm2 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    hollow::JpegImage* Image1() const;

  private:
    std::unique_ptr<Ui::TForm2> ui_;
};
