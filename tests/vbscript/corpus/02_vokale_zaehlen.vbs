Function Vokale(text)
    Dim i, n
    n = 0
    For i = 1 To Len(text)
        Select Case LCase(Mid(text, i, 1))
            Case "a", "e", "i", "o", "u", "ä", "ö", "ü"
                n = n + 1
        End Select
    Next
    Vokale = n
End Function
MsgBox "Vokale: " & Vokale("Automatisierung für Übermorgen")
'> Vokale: 13
