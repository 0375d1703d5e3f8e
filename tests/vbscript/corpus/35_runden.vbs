MsgBox Round(2.345, 2) & " " & Round(-1.5) & " " & Int(7.9) & " " & Fix(-7.9) & " " & CLng(2.5) & " " & CLng(3.5)
MsgBox FormatNumber(1234567.891, 2) & " / " & FormatPercent(0.075, 1)
'> 2,34 -2 7 -7 2 4
'> 1.234.567,89 / 7,5%
