Dim farben, f, gefunden
farben = Array("rot", "grün", "blau", "gelb")
gefunden = -1
For f = 0 To UBound(farben)
    If farben(f) = "blau" Then
        gefunden = f
        Exit For
    End If
Next
MsgBox "blau an Position " & gefunden & ", f = " & f
'> blau an Position 2, f = 2
