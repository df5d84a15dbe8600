#pragma once

#include <QAccessibleWidget>
#include <QPointer>

class TForm1;
class TSkinLabel;

namespace hollow {

// A skin label as assistive technology sees it, named by its caption: static text, or a button
// whose press action does what a click on it does.
class SkinLabelAccessible : public QAccessibleWidget {
  public:
    SkinLabelAccessible(TSkinLabel* label, QAccessible::Role role);

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

  protected:
    TSkinLabel* label() const;
};

// A song title: an item of the song list, selected while its song is the one put on last. Its
// press action plays the song as a click on the title does.
class TitleItemAccessible : public SkinLabelAccessible {
  public:
    TitleItemAccessible(TSkinLabel* label, TForm1* form, int title);

    QAccessibleInterface* parent() const override;
    QAccessible::State state() const override;

  private:
    QPointer<TForm1> form_;
    int title_;
};

}  // namespace hollow
