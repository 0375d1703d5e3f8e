Dim tage, t, art
tage = Array("Montag", "Samstag", "sonntag", "Mittwoch")
For Each t In tage
    Select Case LCase(t)
        Case "samstag", "sonntag": art = art & "W"
        Case Else: art = art & "A"
    End Select
Next
MsgBox art
'> AWWA
