Sub Pruefe(wert)
    If Not IsNumeric(wert) Then
        Err.Raise vbObjectError + 513, "Pruefe", "Keine Zahl: " & wert
    End If
End Sub
On Error Resume Next
Pruefe "12"
MsgBox "1: " & Err.Number
Pruefe "zwölf"
MsgBox "2: " & (Err.Number - vbObjectError) & " " & Err.Description & " (" & Err.Source & ")"
'> 1: 0
'> 2: 513 Keine Zahl: zwölf (Pruefe)
