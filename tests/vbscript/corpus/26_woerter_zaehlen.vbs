Dim text, wort, zaehler, k
text = "der Hund und der Fuchs und der Hase"
Set zaehler = CreateObject("Scripting.Dictionary")
For Each wort In Split(text)
    If zaehler.Exists(wort) Then
        zaehler(wort) = zaehler(wort) + 1
    Else
        zaehler.Add wort, 1
    End If
Next
For Each k In zaehler.Keys
    If zaehler.Item(k) > 1 Then MsgBox k & "=" & zaehler(k)
Next
MsgBox zaehler.Count & " verschiedene"
'> der=3
'> und=2
'> 5 verschiedene
