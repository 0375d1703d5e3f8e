Sub Tausche(ByRef x, ByRef y)
    Dim t
    t = x : x = y : y = t
End Sub
Dim links, rechts
links = "links" : rechts = "rechts"
Tausche links, rechts
MsgBox links & " " & rechts
'> rechts links
