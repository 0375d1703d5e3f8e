Function Titel(s)
    Dim teile, k
    teile = Split(LCase(s), " ")
    For k = 0 To UBound(teile)
        If Len(teile(k)) > 0 Then
            teile(k) = UCase(Left(teile(k), 1)) & Mid(teile(k), 2)
        End If
    Next
    Titel = Join(teile, " ")
End Function
MsgBox Titel("hALLO   wELT aus VBSCRIPT")
'> Hallo   Welt Aus Vbscript
