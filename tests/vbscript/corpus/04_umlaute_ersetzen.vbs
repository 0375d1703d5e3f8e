Dim name
name = "Größenübersicht März.txt"
name = Replace(name, "ä", "ae")
name = Replace(name, "ö", "oe")
name = Replace(name, "ü", "ue")
name = Replace(name, "ß", "ss")
name = Replace(name, " ", "_")
MsgBox name
'> Groessenuebersicht_Maerz.txt
