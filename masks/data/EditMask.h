#pragma once
// Edit masks in the notation of mask definition files (the Windows edit-mask
// notation, e.g. "!>LL-0000;1;_") and their form for Qt's line edits.
//
// The notation has up to three parts separated by ";": the mask; whether
// the literal characters are stored with the value ("0" no, anything else
// or absent: yes); the character shown for a blank position (default "_").
// Mask characters:
//   L letter required      l letter optional
//   A letter/digit req.    a letter/digit optional
//   C any character req.   c any character optional
//   0 digit required       9 digit optional
//   # digit, "+" or "-" optional
//   > following letters upper case, < lower case, <> no conversion
//   \ the next character is a literal
//   : time separator ":"   / date separator (".", the German one)
//   _ a blank
//   ! leading blanks are dropped (no Qt counterpart; ignored)
// Every other character is a literal. In the Qt form, literals that Qt would
// read as mask characters are escaped. Qt cannot hold a literal ";" (it ends
// its mask at the first one), so a mask with "\;" gives no Qt mask at all.

#include <QList>
#include <QString>

namespace zk::masks {

struct EditMask
{
    QString qtMask;          // for QLineEdit::setInputMask, with ";" and the blank character
    bool saveLiterals = true; // the stored value holds the literal characters
    QChar blank = u'_';
    // For each position of the displayed text: true where it holds a literal.
    QList<bool> literalPositions;

    bool isEmpty() const { return qtMask.isEmpty(); }

    // The value to store for a text as the line edit shows it (blanks removed,
    // literals dropped unless they are saved).
    QString valueFromDisplay(const QString &displayText) const;
};

EditMask convertEditMask(const QString &mask);

} // namespace zk::masks
