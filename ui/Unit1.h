#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QWidget>

#include "PlayerController.h"
#include "PlayerSink.h"
#include "SoundLibrary.h"

namespace Ui {
class TForm1;
}
class TSkinLabel;
class TTimer;
class TTransImage;
class TTransparentForm;
class TVrLevelBar;
class TVrSlider;
class TVrSpectrum;

// The main window: the skin cut to its outline, the song list, the song's details, the meters
// and the three command labels. Its controls are built from its layout (Unit1.ui) and reached
// through accessors named as the layout names them. It is the player's window onto the screen
// (the sink the player core writes into) and owns the player's controller over the sound
// library it is given.
class TForm1 : public QWidget, public hollow::PlayerSink {
    Q_OBJECT

  public:
    // Builds the layout: the outline is made and Timer1 armed here. Errors while building are
    // fatal to the program (the caller shows them and ends).
    explicit TForm1(hollow::SoundLibrary& sound, QWidget* parent = nullptr);
    // Runs FormDestroy while every control still exists.
    ~TForm1() override;

    // The controls of the layout, by their names there.
    TTransImage* TransImage1() const;
    TTransparentForm* TransparentForm1() const;
    TTimer* Timer1() const;
    TSkinLabel* Label1() const;
    TSkinLabel* Label2() const;
    TSkinLabel* Label3() const;
    TSkinLabel* Label4() const;
    TSkinLabel* Label5() const;
    TSkinLabel* Label6() const;
    TSkinLabel* Label7() const;
    TSkinLabel* Label8() const;
    TSkinLabel* Label9() const;
    TSkinLabel* Label10() const;
    TSkinLabel* lbl_song() const;
    TSkinLabel* lbl_tracker() const;
    TSkinLabel* lbl_time() const;
    TSkinLabel* lbl_size() const;
    TSkinLabel* lbl_format() const;
    TSkinLabel* lbl_close() const;
    TSkinLabel* lbl_cover() const;
    TSkinLabel* lbl_info() const;
    TVrLevelBar* leftlevel() const;
    TVrLevelBar* rightlevel() const;
    TVrSpectrum* VrSpectrum1() const;
    TVrSlider* VrSlider1() const;

    // The creation hook: starts the sound library with this window's native handle. False when
    // the library refused to start; the program must then halt.
    bool FormCreate();
    // The destruction hook: releases the sound library. Runs once.
    void FormDestroy();

    hollow::PlayerController& Controller() { return controller_; }

    // The playback tick, run by Timer1 every 30 ms.
    void Timer1Timer();

    // Pointer handlers of the clickable labels and the skin.
    void Label1MouseMove();
    void Label2MouseMove();
    void Label3MouseMove();
    void Label4MouseMove();
    void Label5MouseMove();
    void Label6MouseMove();
    void Label7MouseMove();
    void Label8MouseMove();
    void Label9MouseMove();
    void Label10MouseMove();
    void lbl_closeMouseMove();
    void lbl_coverMouseMove();
    void lbl_infoMouseMove();
    void TransImage1MouseMove();
    void Label1Click();
    void Label2Click();
    void Label3Click();
    void Label4Click();
    void Label5Click();
    void Label6Click();
    void Label7Click();
    void Label8Click();
    void Label9Click();
    void Label10Click();
    void lbl_closeClick();
    void lbl_coverClick();
    void lbl_infoClick();

    // Title label n (1..10).
    TSkinLabel* TitleLabel(int n) const;
    // The title whose song was put on last (1..10), 0 before the first.
    int PlayingTitle() const { return playingTitle_; }

    // Every clickable label back to silver, and presses become clicks (dragging off).
    void ResetHighlight();

    // hollow::PlayerSink
    std::string TitleCaption(int n) const override;
    void SetInfoCaption(hollow::InfoLabel label, const std::string& text) override;
    // Tells assistive technology that the playing title changed (its list item's selection).
    void MarkPlayingTitle(int n) override;
    void SetSliderMax(std::int32_t value) override;
    void SetSliderPosition(std::int32_t value) override;
    void SetLeftLevel(std::int32_t value) override;
    void SetRightLevel(std::int32_t value) override;
    void SetSpectrumColumn(int column, std::int32_t value) override;

  protected:
    // Closing the main window asks the program to end; the window itself stays up until the
    // shutdown takes every window down.
    void closeEvent(QCloseEvent* event) override;

  private:
    void ConnectHandlers();
    void LightTitle(int n);
    void LightCommand(TSkinLabel* label);

    std::unique_ptr<Ui::TForm1> ui_;
    hollow::SoundLibrary& sound_;
    hollow::PlayerController controller_;
    bool destroyed_ = false;
    int playingTitle_ = 0;  // the title last marked as playing; 0 before the first song
};
