Dim heute, ende
heute = DateSerial(2026, 12, 13)
ende = DateSerial(Year(heute), 12, 31)
MsgBox "Noch " & DateDiff("d", heute, ende) & " Tage bis zum " & ende
'> Noch 18 Tage bis zum 31.12.2026
