' Die Reihenfolge der Wörter eines Satzes umkehren
Dim satz, woerter, i, ergebnis
satz = "Das ist ein kleiner Test"
woerter = Split(satz, " ")
For i = UBound(woerter) To 0 Step -1
    ergebnis = ergebnis & woerter(i)
    If i > 0 Then ergebnis = ergebnis & " "
Next
MsgBox ergebnis
'> Test kleiner ein ist Das
