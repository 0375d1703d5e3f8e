Dim zahl, schritte
zahl = 27
schritte = 0
While zahl <> 1
    If zahl Mod 2 = 0 Then
        zahl = zahl \ 2
    Else
        zahl = 3 * zahl + 1
    End If
    schritte = schritte + 1
Wend
MsgBox schritte
'> 111
