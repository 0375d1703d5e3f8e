Dim x
On Error Resume Next
x = 10 / 0
If Err.Number <> 0 Then
    MsgBox "Fehler " & Err.Number & ": " & Err.Description
    Err.Clear
End If
MsgBox "Danach: " & Err.Number
'> Fehler 11: Division durch Null
'> Danach: 0
