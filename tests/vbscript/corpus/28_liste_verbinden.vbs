Dim teile, eintraege
eintraege = "Äpfel, Birnen ,Kirschen"
teile = Split(eintraege, ",")
Dim i
For i = 0 To UBound(teile)
    teile(i) = "[" & Trim(teile(i)) & "]"
Next
MsgBox UBound(teile) + 1 & " Einträge: " & Join(teile, "")
'> 3 Einträge: [Äpfel][Birnen][Kirschen]
