Dim kapital, jahre
kapital = 1000
jahre = 0
Do Until kapital >= 2000
    kapital = kapital * 1.05
    jahre = jahre + 1
Loop
MsgBox "Verdoppelt nach " & jahre & " Jahren: " & Round(kapital, 2)
'> Verdoppelt nach 15 Jahren: 2078,93
