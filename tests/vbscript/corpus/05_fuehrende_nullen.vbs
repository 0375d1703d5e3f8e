Dim i, liste
For i = 1 To 12 Step 5
    liste = liste & "Datei" & Right("000" & i, 3) & ".log "
Next
MsgBox RTrim(liste)
'> Datei001.log Datei006.log Datei011.log
