// SPDX-License-Identifier: MIT
#pragma once

// The forms and their controls, named as the forms name them. Shared by the
// resource script and the code.

#define IDD_TFORM1 101
#define IDD_TFORM2 102
#define IDD_TFORM3 103
#define IDI_APPLICATION_ICON 1

// TForm1. OK and Cancel carry the dialog's own ids, so that Enter and Esc
// press them.
#define TForm1_Button1 1 /* IDOK */
#define TForm1_Button2 2 /* IDCANCEL */
#define TForm1_Button3 1003
#define TForm1_Button4 1004
#define TForm1_Button5 1005
#define TForm1_Label1 1011
#define TForm1_Label2 1012
#define TForm1_Label3 1013
#define TForm1_Label4 1014
#define TForm1_Label5 1015
#define TForm1_Label6 1016
#define TForm1_Label7 1017
#define TForm1_Label8 1018
#define TForm1_Panel3 1020
#define TForm1_CheckBox1 1021
#define TForm1_CheckBox2 1022
#define TForm1_CheckBox3 1023
#define TForm1_CheckBox4 1024
#define TForm1_CheckBox5 1025
#define TForm1_CheckBox6 1026
#define TForm1_CheckBox7 1027
#define TForm1_CheckBox8 1028
#define TForm1_Edit1 1031
#define TForm1_Edit2 1032
#define TForm1_Edit3 1033
#define TForm1_GroupBox1 1041
#define TForm1_GroupBox2 1042
#define TForm1_RadioButton1 1051
#define TForm1_RadioButton2 1052
#define TForm1_ComboBox1 1061

// TForm2, the help window.
#define TForm2_RichEdit1 2001
#define TForm2_Button1 2002

// TForm3, the progress window.
#define TForm3_ProgressBar1 3001
#define TForm3_Label1 3002
#define TForm3_Button1 3003
