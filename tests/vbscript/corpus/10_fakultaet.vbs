Function Fakultaet(n)
    If n <= 1 Then
        Fakultaet = 1
    Else
        Fakultaet = n * Fakultaet(n - 1)
    End If
End Function
MsgBox "5! = " & Fakultaet(5)
MsgBox "20! = " & Fakultaet(20)
'> 5! = 120
'> 20! = 2,43290200817664E+18
