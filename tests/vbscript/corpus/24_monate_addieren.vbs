Dim d, i, aus
d = DateSerial(2026, 1, 31)
For i = 1 To 3
    aus = aus & FormatDateTime(DateAdd("m", i, d), vbShortDate) & " (" & WeekdayName(Weekday(DateAdd("m", i, d))) & ") "
Next
MsgBox Trim(aus)
'> 28.02.2026 (Samstag) 31.03.2026 (Dienstag) 30.04.2026 (Donnerstag)
