' Liest eine Variable des Skripts und schreibt das Ergebnis zurück
Dim wert
wert = Var("Eingabe")
If IsNumeric(wert) Then
    Velmo.Var("Ergebnis") = CDbl(wert) / 8
Else
    Var("Ergebnis") = "ungültig"
End If
MsgBox "Ergebnis: " & Var("Ergebnis") & " (Velmo " & Velmo.Version & ")"
'> Ergebnis: 5,25 (Velmo 1.2.0)
