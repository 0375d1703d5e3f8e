Const MWST = 0.19, WAEHRUNG = "EUR"
Dim netto, brutto
netto = 100
brutto = netto _
       * (1 + MWST)
MsgBox "Brutto: " & _
       FormatNumber(brutto, 2) & " " & WAEHRUNG : MsgBox "fertig" ' Kommentar
Rem noch ein Kommentar
'> Brutto: 119,00 EUR
'> fertig
