Function Note(punkte)
    Select Case punkte
        Case Is >= 92
            Note = "sehr gut"
        Case 81 To 91
            Note = "gut"
        Case 67 To 80
            Note = "befriedigend"
        Case 50, 51, 52 To 66
            Note = "ausreichend"
        Case Else
            Note = "nicht bestanden"
    End Select
End Function
MsgBox Note(95) & "|" & Note(81) & "|" & Note(70) & "|" & Note(50) & "|" & Note(12)
'> sehr gut|gut|befriedigend|ausreichend|nicht bestanden
