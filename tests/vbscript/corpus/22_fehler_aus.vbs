On Error Resume Next
Dim a(2)
a(5) = 1
MsgBox Err.Number
On Error GoTo 0
MsgBox Err.Number
a(1) = 1
MsgBox "ok"
'> 9
'> 0
'> ok
