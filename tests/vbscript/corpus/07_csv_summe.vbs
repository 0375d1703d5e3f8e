Dim zeile, felder, summe, f
zeile = "Miete;850,50;Strom;62,25;Internet;39,99"
felder = Split(zeile, ";")
summe = 0
For f = 1 To UBound(felder) Step 2
    summe = summe + CDbl(felder(f))
Next
MsgBox "Summe: " & FormatNumber(summe, 2)
'> Summe: 952,74
