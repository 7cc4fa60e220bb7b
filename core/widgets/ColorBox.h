#pragma once

#include <QColor>
#include <QComboBox>

// A colour choice whose value is a Windows colour number (0x00BBGGRR), as the
// settings file stores it. The list holds the named colours with their German
// names; a colour not in the list is shown as an extra entry, and the last entry
// opens the colour dialog.
class ColorBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ColorBox(QWidget *parent = nullptr);

    int colorValue() const { return m_value; }
    void setColorValue(int windowsColor);
    QColor color() const;

    static QColor fromWindows(int value);
    static int toWindows(const QColor &color);

signals:
    void colorChanged(int windowsColor);

private:
    void rebuild();
    void onActivated(int index);

    int m_value = 0;
    bool m_filling = false;
    int m_chosenIndex = -1; // the entry the user chose last
};
