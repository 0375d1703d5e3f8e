Dim s, i, hexa
s = "Velmo!"
For i = 1 To Len(s)
    hexa = hexa & Right("0" & Hex(Asc(Mid(s, i, 1))), 2) & " "
Next
MsgBox RTrim(hexa)
MsgBox Chr(&H48) & Chr(105)
'> 56 65 6C 6D 6F 21
'> Hi
