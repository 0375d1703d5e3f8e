// Arithmetic texts, text comparisons and conditions of the script language.
#pragma once

#include "platform/units.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace velmo {

// Evaluates an arithmetic text with the language's own precedence and functions. "PIXEL"
// converts with twipsPerPixel (an interpreter passes its own screen's ratio).
double Calculate(const QString &text, double twipsPerPixel = kTwipsPerPixel96);
// Text comparison "left op right" with op one of = < > # <= >= <>; case-blind, by character code.
bool Compare(const QString &text);
// Empty text: the default; leading double quote: Compare of the rest (-1/0); else Calculate.
double TestCondition(const QString &text, int defaultValue, double twipsPerPixel = kTwipsPerPixel96);
// One number; "." is also accepted as decimal separator.
double ParseNumber(const QString &text);

// A date as scripts write it: the system's short format, d.m.yyyy, d.m.yy (1930 to 2029) or
// yyyy-m-d; invalid when none fits.
QDate ParseDate(const QString &text);
// A time: h:m:s, h:m, or the system's short or long format; invalid when none fits.
QTime ParseTime(const QString &text);

// Number to text as the language writes numbers: up to 15 decimals, the user's decimal
// separator, no group separators ("0.###############").
QString NumberToText(double value);

// Pattern matching with "*", "?", "#" (a digit) and character lists in brackets ("[a-z]", "[!0-9]").
bool LikeMatch(const QString &text, const QString &pattern);

// Reseeds the generator of RND from the clock (also done after every script load).
void ReseedRandom();

} // namespace velmo
