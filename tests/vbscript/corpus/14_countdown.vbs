Dim i, t
For i = 5 To 1 Step -2
    t = t & i & "..."
Next
MsgBox t & "Start!"
'> 5...3...1...Start!
