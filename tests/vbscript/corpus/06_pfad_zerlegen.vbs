Dim pfad, pos, ordner, datei, endung
pfad = "C:\Daten\Berichte\Umsatz 2026.xlsx"
pos = InStrRev(pfad, "\")
ordner = Left(pfad, pos - 1)
datei = Mid(pfad, pos + 1)
endung = Mid(datei, InStrRev(datei, ".") + 1)
MsgBox ordner
MsgBox datei
MsgBox UCase(endung)
'> C:\Daten\Berichte
'> Umsatz 2026.xlsx
'> XLSX
