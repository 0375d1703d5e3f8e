Dim z, s, zeile
For z = 2 To 6 Step 2
    zeile = ""
    For s = 1 To 3
        zeile = zeile & z * s & vbTab
    Next
    MsgBox zeile
Next
'> 2	4	6	
'> 4	8	12	
'> 6	12	18	
