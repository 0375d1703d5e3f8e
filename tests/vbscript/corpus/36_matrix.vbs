Dim m(2, 2), r, c, summe, spur
For r = 0 To 2
    For c = 0 To 2
        m(r, c) = r * 3 + c + 1
        summe = summe + m(r, c)
    Next
    spur = spur + m(r, r)
Next
MsgBox "Summe " & summe & ", Spur " & spur & ", Ecke " & m(2, 0)
'> Summe 45, Spur 15, Ecke 7
