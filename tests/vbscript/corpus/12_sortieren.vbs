Dim namen, i, j, tmp
namen = Array("Peter", "anna", "Zoe", "Bernd", "Clara")
For i = 0 To UBound(namen) - 1
    For j = i + 1 To UBound(namen)
        If StrComp(namen(i), namen(j), vbTextCompare) > 0 Then
            tmp = namen(i)
            namen(i) = namen(j)
            namen(j) = tmp
        End If
    Next
Next
MsgBox Join(namen, ",")
'> anna,Bernd,Clara,Peter,Zoe
