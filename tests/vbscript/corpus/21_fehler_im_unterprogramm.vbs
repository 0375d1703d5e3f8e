Function Teile(a, b)
    Teile = a / b
    MsgBox "nie erreicht"
End Function
Dim r
On Error Resume Next
r = Teile(1, 0)
MsgBox "Err " & Err.Number & ", r leer: " & IsEmpty(r)
'> Err 11, r leer: Wahr
