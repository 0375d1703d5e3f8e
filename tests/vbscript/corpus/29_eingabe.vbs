Dim name, alter
name = InputBox("Wie heißen Sie?", "Anmeldung")
If IsEmpty(name) Then
    MsgBox "Abgebrochen"
ElseIf name = "" Then
    MsgBox "Kein Name"
Else
    alter = InputBox("Wie alt sind Sie, " & name & "?")
    If IsNumeric(alter) Then MsgBox name & " wird " & CInt(alter) + 1
End If
'< Erika
'< 41
'> Wie heißen Sie?
'> Wie alt sind Sie, Erika?
'> Erika wird 42
