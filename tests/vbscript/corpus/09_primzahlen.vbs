Dim n, t, prim, liste
n = 2
Do While n < 30
    prim = True
    For t = 2 To Int(Sqr(n))
        If n Mod t = 0 Then
            prim = False
            Exit For
        End If
    Next
    If prim Then liste = liste & n & " "
    n = n + 1
Loop
MsgBox Trim(liste)
'> 2 3 5 7 11 13 17 19 23 29
