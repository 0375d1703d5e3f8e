Function Alter(geboren, stichtag)
    Alter = DateDiff("yyyy", geboren, stichtag)
    If DateSerial(Year(stichtag), Month(geboren), Day(geboren)) > stichtag Then
        Alter = Alter - 1
    End If
End Function
MsgBox Alter(CDate("24.12.1990"), CDate("13.12.2026"))
MsgBox Alter(#5/1/1990#, #12/13/2026#)
'> 35
'> 36
