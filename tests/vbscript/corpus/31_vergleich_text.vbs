Dim a, b
a = "  Müller "
b = "MÜLLER"
If Trim(a) = b Then MsgBox "binär gleich" Else MsgBox "binär verschieden"
If StrComp(Trim(a), b, vbTextCompare) = 0 Then MsgBox "Text gleich"
If UCase(Trim(a)) = b Then MsgBox "gleich nach UCase"
'> binär verschieden
'> Text gleich
'> gleich nach UCase
