#pragma once
// Identifiers of TessaryManager.exe's resources, commands and controls; shared by the resource
// script, the windows and the tests that drive them.

// Icons.
#define IDI_APP 1
#define IDI_USER 2
#define IDI_GROUP 3
#define IDI_DRIVE 4
#define IDI_DUPLICATE 5
#define IDI_FOLDER 6
#define IDI_ADD_USER 7
#define IDI_ADD_GROUP 8
#define IDI_ADD_DRIVE 9
#define IDI_DELETE_DRIVE 10
#define IDI_SYNCHRONIZE 11
#define IDI_HELP 12
#define IDI_ABOUT 13

// Menus and accelerators.
#define IDR_MAIN_MENU 100
#define IDR_ACCELERATORS 101
#define IDR_TREE_MENU 102
#define IDR_LIST_MENU 103

// Commands: menu items, toolbar buttons and keys. Their string-table entries are the toolbar's hints.
#define ID_ADD_USER 1001
#define ID_ADD_GROUP 1002
#define ID_SYNCHRONIZE 1003
#define ID_EXIT 1004
#define ID_ADD_DRIVE 1010
#define ID_DELETE_DRIVE 1011
#define ID_EDIT_DRIVE 1012
#define ID_COPY_PATH 1013
#define ID_OPEN_PATH 1014
#define ID_PREFERENCES 1020
#define ID_GET_CLIENT 1021
#define ID_EXPORT_DATABASE 1030
#define ID_IMPORT_DATABASE 1031
#define ID_CLEAR_DATABASE 1032
#define ID_HELP_CONTENTS 1040
#define ID_WEBSITE 1041
#define ID_ABOUT 1042
#define ID_DEPLOY_GPO 1043
#define ID_DELETE_OBJECT 1050
#define ID_CONSOLIDATE 1051
#define ID_LOGON_RESULTS 1052
#define ID_FIND 1060
#define ID_OPEN_NODE 1061
#define ID_CANCEL_REQUEST 1062

// The main window's controls.
#define IDC_TOOLBAR 200
#define IDC_SEARCH 201
#define IDC_TREE 202
#define IDC_LIST 203
#define IDC_MESSAGES 204
#define IDC_STATUS 205
#define IDC_INFO_PICTURE 206
#define IDC_INFO_CATEGORY 207
#define IDC_INFO_DESC01 208
#define IDC_INFO_DESC02 209
#define IDC_INFO_DESC03 210
#define IDC_LOADING 211

// The assignment dialog.
#define IDD_DRIVE 300
#define IDC_DRIVE_LETTER 301
#define IDC_DRIVE_PATH 302
#define IDC_DRIVE_CONFLICT 303
#define IDC_DRIVE_USER 304
#define IDC_DRIVE_PASSWORD 305
#define IDC_DRIVE_PICTURE 306
#define IDC_DRIVE_USER_PICTURE 307

// The directory picker.
#define IDD_PICKER 320
#define IDC_PICKER_LABEL 321
#define IDC_PICKER_NAME 322
#define IDC_PICKER_LIST 323
#define IDC_PICKER_HINT_ICON 324
#define IDC_PICKER_HINT 325

// The preferences.
#define IDD_PREFERENCES 340
#define IDC_PREF_TABS 341
#define IDC_PREF_SERVER_LABEL 342
#define IDC_PREF_SERVER 343
#define IDC_PREF_ALERTS 344
#define IDC_PREF_TRAY 345
#define IDC_PREF_CONNECT 346
#define IDC_PREF_AUTOSTART 347
#define IDC_PREF_LANGUAGE_LABEL 348
#define IDC_PREF_LANGUAGE 349
#define IDC_PREF_DUPLICATES 350
#define IDC_PREF_FORCED 351
#define IDC_PREF_UNKNOWN 352
#define IDC_PREF_REMOVE 353
#define IDC_PREF_APPLY 354

// The effective drives.
#define IDD_EFFECTIVE 360
#define IDC_EFFECTIVE_SUMMARY 361
#define IDC_EFFECTIVE_LIST 362

// The logon results.
#define IDD_LOGON_RESULTS 370
#define IDC_LOGON_RESULTS_SUMMARY 371
#define IDC_LOGON_RESULTS_LIST 372

// About.
#define IDD_ABOUT 380
#define IDC_ABOUT_ICON 381
#define IDC_ABOUT_SITE 382

// Strings beyond the commands' hints.
#define IDS_LOADING 2001
#define IDS_PLEASE_WAIT 2002
#define IDS_SEARCH_CUE 2003
#define IDS_TREE_NAME 2004
#define IDS_LIST_NAME 2005
#define IDS_MESSAGES_NAME 2006
#define IDS_SEARCH_NAME 2007
#define IDS_TOOLBAR_NAME 2008
#define IDS_PREF_GENERAL 2010
#define IDS_PREF_LANGUAGE 2011
#define IDS_PREF_ADVANCED 2012
#define IDS_CANCEL 2013
#define IDS_CANCEL_NAME 2014

// The note under the export's save dialog.
#define IDD_EXPORT_NOTE 390
#define IDC_EXPORT_NOTE 391
